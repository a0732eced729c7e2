// Software interrupts with a register block, for int86() (pc_machine.h).
// The interrupt number is encoded in the instruction, so each call writes
// its own `int N` and a near return on the stack and calls them there: the
// stack is in the program's segment (CS = SS), and a copy of its own for
// each call keeps an interrupt handler's int86() from changing the number
// of a call it interrupted. The near call that reaches the copy is a jump,
// which a 386 or 486 needs before it runs freshly written code.
//
// dos_intcall(intno, regs), arguments in EAX and EDX as the compiled code
// passes them: loads AX, BX, CX, DX, SI, DI, ES and DS from the block,
// calls `int intno`, and stores the eight registers and the FLAGS word the
// interrupt left back. The block's address stays on the stack across the
// call, since the interrupt may change every register; DS is the
// program's again (from SS, which is) before the block is written. EBX,
// ESI, EDI, EBP, DS, ES and GS (pc_machine.h) are the caller's again
// afterwards. REGS is nine words: ax bx cx dx si di es ds flags.

        .code16

        .text
        .globl dos_intcall
dos_intcall:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        pushw %gs
        pushw %ds
        pushw %es
        pushl %edx                     // the block
        pushw $0x90C3                  // ret (and a nop to fill the word)
        movb %al, %ah
        movb $0xCD, %al
        pushw %ax                      // int $intno
        movw %sp, %bp                  // the copy, at the top of the stack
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
        xchgl %ebx, 8(%esp)            // the block back, the interrupt's BX kept
        movw %ax, 0(%bx)
        movw %cx, 4(%bx)
        movw %dx, 6(%bx)
        movw %si, 8(%bx)
        movw %di, 10(%bx)
        movw %es, 12(%bx)
        popw 14(%bx)
        popw 16(%bx)
        popl %eax                      // the copy of the instructions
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
