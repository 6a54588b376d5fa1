; bits.nasm - the twin of bits.asm: population count and bit reversal of the
; word at DS:0100, then a row of shifts, rotates and logic on it
bits 16
cpu 8086
org 0
        mov bx, [0x100]
        xor ax, ax
        mov cx, 0x10
count:  shr bx, 1
        adc al, 0
        loop count
        mov [0x200], al
        mov bx, [0x100]
        mov cx, 0x10
reverse:
        shr bx, 1
        rcl dx, 1
        loop reverse
        mov [0x202], dx
        mov bx, [0x100]
        mov di, 0x210
        cld
        xor bp, bp
        mov cl, 4
        mov ax, bx
        rol ax, cl
        rcl bp, 1
        stosw
        mov ax, bx
        ror ax, 1
        rcl bp, 1
        stosw
        mov ax, bx
        sar ax, cl
        rcl bp, 1
        stosw
        mov ax, bx
        shr ax, cl
        rcl bp, 1
        stosw
        mov ax, bx
        shl ax, 1
        rcl bp, 1
        stosw
        mov ax, bx
        sal ax, cl
        rcl bp, 1
        stosw
        stc
        mov ax, bx
        rcl ax, 1
        rcl bp, 1
        stosw
        clc
        mov ax, bx
        rcr ax, 1
        rcl bp, 1
        stosw
        mov ax, bx
        and ax, 0xff0
        stosw
        mov ax, bx
        or ax, 0xf
        stosw
        mov ax, bx
        xor ax, 0xff00
        stosw
        mov ax, bx
        not ax
        stosw
        shl byte [0x102], 1
        shr word [0x104], cl
        ror byte [0x106], cl
        test bx, 0x8000
        retf
