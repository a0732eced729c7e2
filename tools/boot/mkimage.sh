#!/usr/bin/env bash
# Makes the disk of one .COM program for QEMU: the boot sector (QEMUBOOT.BIN
# of the DOS build, tools/boot/boot.S) with the program's sector count in
# its word at 0x1FC, then the program, padded to whole sectors.
#
#   tools/boot/mkimage.sh QEMUBOOT.BIN PROGRAM.COM IMAGE
set -euo pipefail
boot=${1:?usage: mkimage.sh QEMUBOOT.BIN PROGRAM.COM IMAGE}
program=${2:?usage: mkimage.sh QEMUBOOT.BIN PROGRAM.COM IMAGE}
image=${3:?usage: mkimage.sh QEMUBOOT.BIN PROGRAM.COM IMAGE}

for f in "$boot" "$program"; do
  [ -f "$f" ] || { echo "mkimage.sh: no file $f" >&2; exit 2; }
done
if [ "$(stat -c %s "$boot")" -ne 512 ] || [ "$(od -An -tx1 -j510 -N2 "$boot" | tr -d ' ')" != 55aa ]; then
  echo "mkimage.sh: $boot is not a boot sector (512 bytes ending in 55 AA)" >&2
  exit 2
fi
size=$(stat -c %s "$program")
# a .COM program lives in one segment from offset 0x100
if [ "$size" -eq 0 ] || [ "$size" -gt 65280 ]; then
  echo "mkimage.sh: $program is $size bytes; a .COM program has 1 to 65,280" >&2
  exit 2
fi
sectors=$(((size + 511) / 512))

cp "$boot" "$image"
printf "\\x$(printf %02x $((sectors & 255)))\\x$(printf %02x $((sectors >> 8)))" |
  dd of="$image" bs=1 seek=508 conv=notrunc status=none
cat "$program" >> "$image"
truncate -s $((512 * (1 + sectors))) "$image"
