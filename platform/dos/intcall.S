// Software interrupts with a register block, for int86() (pc_machine.h).
// The interrupt number is encoded in the instruction, so there is an entry
// for every number, 3 bytes each at dos_int_entries + 3 * N: `int N` (the
// two-byte form, also for 3) and a near return.
//
// dos_intcall(entry, regs), arguments in EAX and EDX as the compiled code
// passes them: loads AX, BX, CX, DX, SI, DI, ES and DS from the block,
// calls the entry, and stores the eight registers and the FLAGS word the
// interrupt left back. The block's address stays on the stack across the
// call, since the interrupt may change every register; DS is the
// program's again (from SS, which is) before the block is written. EBX,
// ESI, EDI, EBP, DS, ES and GS (pc_machine.h) are the caller's again
// afterwards. REGS is nine words: ax bx cx dx si di es ds flags.

        .code16

        .text
        .globl dos_int_entries, dos_intcall
dos_int_entries:
        .set n, 0
        .rept 256
        .byte 0xCD, n                  // int $n
        retw
        .set n, n + 1
        .endr

dos_intcall:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %gs
        pushw %ds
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
        pushw 14(%bx)
        movw 2(%bx), %bx
        popw %ds
        callw *%bp
        pushfw
        pushw %ds
        pushw %ss
        popw %ds                       // the program's segment again
        xchgl %ebx, 4(%esp)            // the block back, the interrupt's BX kept
        movw %ax, 0(%bx)
        movw %cx, 4(%bx)
        movw %dx, 6(%bx)
        movw %si, 8(%bx)
        movw %di, 10(%bx)
        movw %es, 12(%bx)
        popw 14(%bx)
        popw 16(%bx)
        popl %eax
        movw %ax, 2(%bx)
        popw %es
        popw %ds
        popw %gs
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        cld
        retl

        .section .note.GNU-stack,"",@progbits
