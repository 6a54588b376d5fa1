; muldiv.nasm - the twin of muldiv.asm: MUL, IMUL, DIV and IDIV in their byte
; and word forms, with CBW and CWD
bits 16
cpu 8086
org 0
        mov al, 0xc8
        mov bl, 3
        mul bl
        mov [0x200], ax
        pushf
        pop dx
        and dx, 0x801
        mov [0x202], dx
        mov ax, 0x1234
        mul word [0x100]
        mov [0x204], ax
        mov [0x206], dx
        mov al, 0xf6
        mov cl, 7
        imul cl
        mov [0x208], ax
        pushf
        pop dx
        and dx, 0x801
        mov [0x20a], dx
        mov ax, 0xfed4
        mov cx, 0xc8
        imul cx
        mov [0x20c], ax
        mov [0x20e], dx
        pushf
        pop dx
        and dx, 0x801
        mov [0x210], dx
        mov ax, 0x86a0
        mov dx, 1
        mov cx, 7
        div cx
        mov [0x212], ax
        mov [0x214], dx
        mov ax, 0x3e8
        mov bl, 0xb
        div bl
        mov [0x216], ax
        mov ax, 0x7960
        mov dx, 0xfffe
        idiv word [0x102]
        mov [0x218], ax
        mov [0x21a], dx
        mov ax, 0xfc18
        idiv byte [0x104]
        mov [0x21c], ax
        mov ax, 0x8000
        cwd
        mov [0x21e], dx
        mov al, 0x9c
        cbw
        mov [0x220], ax
        retf
