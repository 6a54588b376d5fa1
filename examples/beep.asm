; beep.asm - a short 1000 Hz tone on the PC speaker: sets timer channel 2 to a square wave,
; switches the speaker on through port 61, waits a moment, and puts port 61 back as it was
; channel 2, low byte then high byte, square wave
MOV AL,B6
OUT 43,AL
; 1193182 Hz / 1000 = 1193 = 04A9
MOV AX,04A9
OUT 42,AL
MOV AL,AH
OUT 42,AL
; the timer gate and the speaker bits on, the other bits of port 61 kept
IN AL,61
OR AL,3
MOV DX,61
OUT DX,AL
MOV CX,800
; 0018: a moment of sound
LOOP 0018
; both bits off again
IN AL,DX
AND AL,FC
OUT DX,AL
RETF
