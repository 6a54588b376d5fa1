; screen.asm - writes HEXWELD in yellow on blue at the top left of the colour text screen (B800:0000),
; from a table of character and colour words kept after the code, then sounds a short 1000 Hz beep
PUSH ES
MOV AX,B800
MOV ES,AX
XOR DI,DI
CALL 000B
; 000B: SI = the address of this POP, wherever the code sits
POP SI
ADD SI,2D
MOV CX,7
CLD
; 0013: next cell, read through CS:
CS:
LODSW
STOSW
LOOP 0013
POP ES
; the beep: timer channel 2, low byte then high byte, square wave
MOV AL,B6
OUT 43,AL
; 1193182 Hz / 1000 = 1193 = 04A9
MOV AX,04A9
OUT 42,AL
MOV AL,AH
OUT 42,AL
; the timer gate and the speaker bits of port 61 on, its other bits kept
IN AL,61
OR AL,3
MOV DX,61
OUT DX,AL
MOV CX,800
; 0031: a moment of sound
LOOP 0031
; both bits off again
IN AL,DX
AND AL,FC
OUT DX,AL
RETF
; 0038: the cells: character, then colour 1E
DW 1E48,1E45,1E58
DW 1E57,1E45,1E4C
DW 1E44
