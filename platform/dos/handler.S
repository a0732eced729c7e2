// Far-call entries for driver callbacks (INT 0x33 function 0x0C and the
// like). The driver calls with its own DS, ES and stack; an entry saves
// every register (FS and GS too), takes the program's segment for DS, ES
// and SS, the video window for GS (pc_machine.h) and a stack of its own in
// the program's segment, hands the driver's AX, BX, CX, DX, SI, DI (and
// ES, DS and its FLAGS) to the C++ handler as a REGS block, then puts all of it back and
// returns far.
//
// A call that arrives while a handler is running (the driver called
// again before the handler disabled interrupts) returns at once: there
// is one handler stack and one register block.
#include "handler.h"

        .code16

        .section .bss
        .balign 4
        .globl dos_handlers
dos_handlers:
        .skip 4 * DOS_HANDLER_SLOTS
regs:   .skip 18                       // ax bx cx dx si di es ds flags, as REGS
busy:   .skip 1
        .balign 4
driver_esp: .skip 4
driver_ss:  .skip 2
        .balign 4
stack:  .skip 2048
stack_top:

        .section .rodata
        .globl dos_handler_entries
dos_handler_entries:
        .word entry0, entry1, entry2, entry3

        .text
        .macro ENTRY n
entry\n:
        pushfw
        pushw %ds
        pushw %es
        pushw %fs
        pushw %gs
        pushal
        movw $(\n * 4), %bx
        jmp common
        .endm

        ENTRY 0
        ENTRY 1
        ENTRY 2
        ENTRY 3

// On the driver's stack from BP up: EDI ESI EBP ESP EBX EDX ECX EAX, GS, FS,
// ES, DS, FLAGS, return address.
common:
        movw %sp, %bp
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        movw $0xA000, %ax
        movw %ax, %gs
        cmpl $0, dos_handlers(%bx)
        je 9f
        cmpb $0, busy
        jne 9f
        movb $1, busy
        movw 28(%bp), %ax              // the driver's registers into the block
        movw %ax, regs+0
        movw 16(%bp), %ax
        movw %ax, regs+2
        movw 24(%bp), %ax
        movw %ax, regs+4
        movw 20(%bp), %ax
        movw %ax, regs+6
        movw 4(%bp), %ax
        movw %ax, regs+8
        movw 0(%bp), %ax
        movw %ax, regs+10
        movw 36(%bp), %ax
        movw %ax, regs+12
        movw 38(%bp), %ax
        movw %ax, regs+14
        movw 40(%bp), %ax
        movw %ax, regs+16
        movw %ss, driver_ss            // onto the handler stack
        movl %esp, driver_esp
        movw %ds, %ax
        movw %ax, %ss
        movl $stack_top, %esp          // the instruction after a load of SS is never interrupted
        cld
        movl dos_handlers(%bx), %edx
        movl $regs, %eax               // the block's address, in EAX and on the stack
        pushl %eax
        calll *%edx
        cli                            // back onto the driver's stack
        movw driver_ss, %ss
        movl driver_esp, %esp
        movb $0, busy
9:      popal
        popw %gs
        popw %fs
        popw %es
        popw %ds
        popfw                          // the driver's interrupt flag
        lretw

        .section .note.GNU-stack,"",@progbits
