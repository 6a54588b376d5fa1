; bcd.nasm - the twin of bcd.asm: packed BCD add and subtract (DAA, DAS),
; ASCII digit add (AAA) and subtract (AAS), AAM and AAD
bits 16
cpu 8086
org 0
        mov al, [0x100]
        add al, [0x102]
        daa
        mov [0x200], al
        mov al, [0x101]
        adc al, [0x103]
        daa
        mov [0x201], al
        mov al, [0x100]
        sub al, [0x102]
        das
        mov [0x202], al
        mov al, [0x101]
        sbb al, [0x103]
        das
        mov [0x203], al
        sbb al, al
        mov [0x204], al
        mov si, 3
        mov cx, 4
        mov ah, 0
        clc
digit:  mov al, [si+0x110]
        adc al, [si+0x114]
        aaa
        pushf
        or al, 0x30
        popf
        mov [si+0x210], al
        dec si
        loop digit
        mov [0x214], ah
        mov ax, 0x33
        sub al, 0x38
        aas
        mov [0x216], ax
        mov al, 7
        mov bl, 9
        mul bl
        aam
        mov [0x218], ax
        add ax, 0x3030
        xchg ah, al
        mov [0x21a], ax
        mov ax, 0x703
        aad
        mov [0x21c], ax
        retf
