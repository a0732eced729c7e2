// Interrupt entries for the program's own handlers (interrupthandler() of
// platform/pc.h). The processor enters with the interrupted code's FLAGS,
// CS and IP on its stack and the interrupt flag clear; an entry saves
// every register (FS and GS too), takes the program's segment for DS, ES
// and SS, the video window for GS (pc_machine.h) and a stack of its own in
// the program's segment, calls the C++ handler, puts everything back and
// returns by IRET, which restores the interrupted flag.
//
// Handlers nest: one that chains to the BIOS's INT 08h is entered again
// when the BIOS calls INT 1Ch, and one that enables interrupts may be
// interrupted by another. Each level has a stack of its own; an interrupt
// beyond the deepest level returns at once.
#include "inthandler.h"

#define LEVELS 4
#define LEVEL_STACK 1024

        .code16

        .section .bss
        .balign 4
        .globl dos_inthandlers
dos_inthandlers:
        .skip 4 * DOS_INT_SLOTS
        .balign 4
saved_esp: .skip 4 * LEVELS            // the interrupted stack at each level
saved_ss:  .skip 2 * LEVELS
depth:     .skip 2                     // levels entered and not yet left
        .balign 4
stacks: .skip LEVELS * LEVEL_STACK

        .section .rodata
        .globl dos_inthandler_entries
dos_inthandler_entries:
        .word ientry0, ientry1, ientry2, ientry3, ientry4, ientry5, ientry6, ientry7

        .text
        .macro IENTRY n
ientry\n:
        pushw %ds
        pushw %es
        pushw %fs
        pushw %gs
        pushal
        movw $(\n * 4), %bx
        jmp icommon
        .endm

        IENTRY 0
        IENTRY 1
        IENTRY 2
        IENTRY 3
        IENTRY 4
        IENTRY 5
        IENTRY 6
        IENTRY 7

icommon:
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        movw $0xA000, %ax
        movw %ax, %gs
        cmpl $0, dos_inthandlers(%bx)
        je 9f
        movw depth, %si
        cmpw $LEVELS, %si
        jae 9f
        incw depth
        movw %si, %di                  // the interrupted stack kept for this level
        shlw $1, %di
        movw %ss, saved_ss(%di)
        shlw $1, %di
        movl %esp, saved_esp(%di)
        movw %si, %ax                  // this level's stack: stacks + (level + 1) * LEVEL_STACK
        incw %ax
        movw $LEVEL_STACK, %cx
        mulw %cx
        addw $stacks, %ax
        movw %ds, %cx
        movw %cx, %ss
        movzwl %ax, %esp               // the instruction after a load of SS is never interrupted
        pushl %edi                     // the level's place in saved_esp
        cld
        movl dos_inthandlers(%bx), %edx
        calll *%edx
        popl %edi
        cli                            // back onto the interrupted stack
        movw %di, %si
        shrw $1, %si
        movw saved_ss(%si), %ss
        movl saved_esp(%di), %esp
        decw depth
9:      popal
        popw %gs
        popw %fs
        popw %es
        popw %ds
        iretw

        .section .note.GNU-stack,"",@progbits
