// Software interrupts with a register block, for int86() (pc_machine.h).
// The interrupt number is encoded in the instruction, so there is an entry
// for each number the programs use: `int N` and a near return.
//
// dos_intcall(entry, regs), arguments in EAX and EDX as the compiled code
// passes them: loads AX, BX, CX, DX, SI, DI and ES from the block, calls
// the entry, and stores all seven back. The block's address stays on the
// stack across the call, since the interrupt may change every register;
// EBX, ESI, EDI, EBP, ES and GS (pc_machine.h) are the caller's again
// afterwards. REGS is seven words: ax bx cx dx si di es.

        .code16

        .text
        .globl dos_int10, dos_int15, dos_int21, dos_int33, dos_intcall
dos_int10:
        int $0x10
        retw
dos_int15:
        int $0x15
        retw
dos_int21:
        int $0x21
        retw
dos_int33:
        int $0x33
        retw

dos_intcall:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %gs
        pushw %es
        pushl %edx                     // the block
        movw %ax, %bp
        movw %dx, %bx
        movw 12(%bx), %es
        movw 0(%bx), %ax
        movw 4(%bx), %cx
        movw 6(%bx), %dx
        movw 8(%bx), %si
        movw 10(%bx), %di
        movw 2(%bx), %bx
        callw *%bp
        xchgl %ebx, (%esp)             // the block back, the interrupt's BX kept
        movw %ax, 0(%bx)
        movw %cx, 4(%bx)
        movw %dx, 6(%bx)
        movw %si, 8(%bx)
        movw %di, 10(%bx)
        movw %es, 12(%bx)
        popl %eax
        movw %ax, 2(%bx)
        popw %es
        popw %gs
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        cld
        retl

        .section .note.GNU-stack,"",@progbits
