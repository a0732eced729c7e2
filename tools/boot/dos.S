// The DOS services a .COM program of this project calls, for a PC booted
// without DOS (boot.S points vectors 0x20 and 0x21 here):
//
//   INT 0x21 AH = 0x40  write CX bytes at DS:DX to handle BX: handle 1,
//                       standard output, goes to STDOUT_PORT byte for byte;
//                       AX = CX, carry clear. Other handles: AX = 6
//                       (invalid handle), carry set.
//   INT 0x21 AH = 0x09  write the string at DS:DX up to '$' to standard output
//   INT 0x21 AH = 0x4C  end with status AL
//   INT 0x20            end with status 0
//   any other function  AX = 1 (invalid function), carry set
//
// The end writes "exit XX\n" (the status in hex) to CONTROL_PORT, then the
// status to EXIT_PORT, which ends QEMU when the runner attached the exit
// device; otherwise the processor halts with interrupts off and the runner
// ends QEMU itself once it has what it wanted of the screen. On Bochs
// (BOCHS_PORTS) "Shutdown" to SHUTDOWN_PORT takes the place of the exit
// device, when the boot sector's end_action asks for it.

#include "ports.h"

        .code16
        .text

        .globl dos_int21
dos_int21:
        sti
        cld
        cmpb $0x40, %ah
        je write
        cmpb $0x09, %ah
        je print
        cmpb $0x4C, %ah
        je dos_exit
        movw $1, %ax
        jmp failed

write:  cmpw $1, %bx
        jne badhandle
        pushw %cx
        pushw %dx
        pushw %si
        movw %dx, %si
        movw $STDOUT_PORT, %dx
        movw %cx, %ax                  // all of it written
        rep outsb
        popw %si
        popw %dx
        popw %cx
        jmp done
badhandle:
        movw $6, %ax
        jmp failed

print:  pushw %ax
        pushw %si
        movw %dx, %si
1:      lodsb
        cmpb $'$', %al
        je 2f
        outb %al, $STDOUT_PORT
        jmp 1b
2:      popw %si
        popw %ax
        jmp done

// The caller's carry flag, in the FLAGS word that IRET takes back.
done:   pushw %bp
        movw %sp, %bp
        andb $0xFE, 6(%bp)
        popw %bp
        iret
failed: pushw %bp
        movw %sp, %bp
        orb $0x01, 6(%bp)
        popw %bp
        iret

        .globl dos_int20
dos_int20:
        xorb %al, %al
        .globl dos_exit
dos_exit:                              // status in AL
        cli
        pushw %cs
        popw %ds
        movb %al, %ah
        movw $exited, %si
        call control_text
        movb %ah, %al
        call control_hex
        movb $'\n', %al
        outb %al, $CONTROL_PORT
        movb %ah, %al
#ifdef BOCHS_PORTS
        testb $1, end_action
        jz 1f
        movw $shutdown, %si
        movw $SHUTDOWN_PORT, %dx
2:      lodsb
        outb %al, %dx
        testb %al, %al
        jnz 2b
#else
        outb %al, $EXIT_PORT
#endif
1:      hlt
        jmp 1b

exited: .ascii CONTROL_MARK
        .asciz "exit "
#ifdef BOCHS_PORTS
shutdown:
        .asciz "Shutdown"
#endif

// The zero-terminated string at DS:SI to CONTROL_PORT.
        .globl control_text
control_text:
        pushw %ax
1:      lodsb
        testb %al, %al
        jz 2f
        outb %al, $CONTROL_PORT
        jmp 1b
2:      popw %ax
        ret

// AL as two hexadecimal digits to CONTROL_PORT.
        .globl control_hex
control_hex:
        pushw %ax
        pushw %cx
        movb %al, %ah
        movb $2, %cl
1:      rolb $4, %ah
        movb %ah, %al
        andb $0x0F, %al
        addb $'0', %al
        cmpb $'9', %al
        jbe 2f
        addb $'A' - '0' - 10, %al
2:      outb %al, $CONTROL_PORT
        decb %cl
        jnz 1b
        popw %cx
        popw %ax
        ret
