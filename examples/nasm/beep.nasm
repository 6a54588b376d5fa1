; beep.nasm - the twin of beep.asm: a short 1000 Hz tone on the PC speaker
bits 16
cpu 8086
org 0
        mov al, 0xb6
        out 0x43, al
        mov ax, 0x4a9
        out 0x42, al
        mov al, ah
        out 0x42, al
        in al, 0x61
        or al, 3
        mov dx, 0x61
        out dx, al
        mov cx, 0x800
pause:  loop pause
        in al, dx
        and al, 0xfc
        out dx, al
        retf
