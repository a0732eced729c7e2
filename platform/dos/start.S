// Start-up of a .COM program. DOS loads the image at offset 0x100 of a
// segment that CS, DS, ES and SS all hold, with SP near the top of the
// segment and the rest of memory as it was: the code below zeroes .bss,
// runs the static constructors, calls main and ends the process with
// main's result as the exit status. GS holds the video window, segment
// 0xA000, from here on (pc_machine.h).

// Room the stack needs above the end of .bss.
#define STACK_MIN 2048

        .code16
        .section .text.entry, "ax"
        .globl _start
_start:
        cld
        movw $0xA000, %ax
        movw %ax, %gs
        movzwl %sp, %esp               // the compiled code addresses the stack through ESP
        andl $~3, %esp
        xorl %ebp, %ebp
        cmpw $(__bss_end + STACK_MIN), %sp
        jb nomemory
        movw $__bss_start, %di         // .bss to 0
        movw $__bss_end, %cx
        subw %di, %cx
        xorw %ax, %ax
        rep stosb
        movw $__init_array_start, %si  // static constructors
1:      cmpw $__init_array_end, %si
        jae 2f
        calll *(%si)
        addw $4, %si
        jmp 1b
2:      calll main
        movb $0x4C, %ah                // exit status: main's result in AL
        int $0x21

nomemory:
        movw $message, %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4C01, %ax
        int $0x21

message:
        .ascii "Not enough memory.\r\n$"

        .section .note.GNU-stack,"",@progbits
