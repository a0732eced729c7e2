// Boot sector of a disk that holds one .COM program and no DOS. The BIOS
// loads this sector at 0000:7C00; it reads the program from the sectors
// after it to PROGRAM_SEG:0100, sets up what a .COM program finds under
// DOS (a program segment prefix, CS = DS = ES = SS, SP at the segment's
// top with a 0 word there), points vectors 0x20 and 0x21 at the services
// of dos.S and jumps to the program.
//
// Disk layout (tools/boot/mkimage.sh): this sector, the number of program
// sectors in the word at offset 0x1FC, then the program in the sectors from
// LBA 1, padded to whole sectors. Built with BOCHS_PORTS (ports.h) for
// Bochs, where the byte at 0x1FB says whether the program's end ends Bochs.

#include "ports.h"

#define PROGRAM_SEG 0x1000       // linear 0x10000: above this sector, below the test programs' 8000:0000
#define CHUNK 64                 // sectors a read: 32 KiB, within the limits of every BIOS

        .code16
        .section .text.boot, "ax"
        .globl _start
_start:
        cli
        xorw %ax, %ax
        movw %ax, %ds
        movw %ax, %es
        movw %ax, %ss
        movw $0x7C00, %sp
        sti
        cld
        ljmp $0, $1f                   // CS = 0, whatever the BIOS jumped with
1:      movb %dl, drive
#ifdef BOCHS_PORTS
        movw $started, %si             // what the runner reads from here on is ours
        call control_text
#endif

        // the program, CHUNK sectors at a time, by INT 0x13 extended read
        movw program_sectors, %bx
        movw $PROGRAM_SEG, dap_segment
next:   testw %bx, %bx
        jz loaded
        movw $CHUNK, %cx
        cmpw %cx, %bx
        jae 2f
        movw %bx, %cx
2:      movw %cx, dap_count
        movw $dap, %si
        movb drive, %dl
        movb $0x42, %ah
        int $0x13
        jc readfailed
        movw dap_count, %cx
        subw %cx, %bx
        addw %cx, dap_lba
        shlw $5, %cx                   // 32 paragraphs a sector
        addw %cx, dap_segment
        jmp next

readfailed:
        movb %ah, %al                  // the BIOS's error code
        movw $readerror, %si
        call control_text
        call control_hex
        movb $'\n', %al
        outb %al, $CONTROL_PORT
        movb $0xFF, %al
        jmp dos_exit

loaded:
        // vectors 0x20 (end) and 0x21 (DOS services)
        cli
        movw $dos_int20, 0x20 * 4
        movw %ds, 0x20 * 4 + 2
        movw $dos_int21, 0x21 * 4
        movw %ds, 0x21 * 4 + 2
        sti

        // the program segment prefix: INT 0x20 at offset 0, the end of
        // the program's memory at 2, an empty command tail at 0x80
        movw $PROGRAM_SEG, %ax
        movw %ax, %es
        xorw %di, %di
        xorw %ax, %ax
        movw $0x80, %cx
        rep stosw
        movw $0x20CD, %es:0
        movw $(PROGRAM_SEG + 0x1000), %es:2
        movw $0x0D00, %es:0x80

        movw $PROGRAM_SEG, %ax
        cli
        movw %ax, %ss
        xorw %sp, %sp
        pushw $0                       // a return from the program goes to PSP:0000
        sti
        movw %ax, %ds
        movw %ax, %es
        xorw %ax, %ax
        xorw %bx, %bx
        movw $0x00FF, %cx
        movw $PROGRAM_SEG, %dx
        xorw %si, %si
        xorw %di, %di
        xorw %bp, %bp
        ljmp $PROGRAM_SEG, $0x100

readerror:
        .ascii CONTROL_MARK
        .asciz "boot: cannot read the program from the disk, INT 0x13 error "
#ifdef BOCHS_PORTS
started:
        .ascii CONTROL_MARK
        .asciz "start\n"
#endif

drive:  .byte 0

        .p2align 2
dap:    .byte 0x10, 0                  // disk address packet: its size
dap_count:
        .word 0
        .word 0x100                    // buffer offset
dap_segment:
        .word 0
dap_lba:
        .quad 1

        // at 0x1FB: what the end does (set by the runner, Bochs only: 1 = end
        // Bochs); at 0x1FC: the program's sectors (written by mkimage.sh); the
        // signature
        .section .tail, "a"
        .globl end_action
end_action:
        .byte 0
        .globl program_sectors
program_sectors:
        .word 0
        .byte 0x55, 0xAA
