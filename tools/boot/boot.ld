/* The boot sector: boot.S's code first, at 0000:7C00, then dos.S's; the
   end's action at offset 0x1FB, the program's sector count at 0x1FC and the
   signature at 0x1FE. */
ENTRY(_start)
SECTIONS
{
    . = 0x7C00;
    .text : {
        KEEP(*(.text.boot))
        KEEP(*(.text .text.*))
        *(.rodata .rodata.* .data .data.*)
    }
    . = 0x7C00 + 0x1FB;
    .tail : { KEEP(*(.tail)) }
    /DISCARD/ : { *(.note .note.* .comment .eh_frame) }
}
ASSERT(program_sectors == 0x7C00 + 0x1FC, "the boot sector's code is too long")
