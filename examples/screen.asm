; screen.asm - writes HEXWELD in yellow on blue at the top left of the colour text screen (B800:0000)
; from a table of character and colour words kept after the code
PUSH ES
MOV AX,B800
MOV ES,AX
XOR DI,DI
CALL 000B
; 000B: SI = the address of this POP, wherever the code sits
POP SI
ADD SI,F
MOV CX,7
CLD
; 0013: next cell, read through CS:
CS:
LODSW
STOSW
LOOP 0013
POP ES
RETF
; 001A: the cells: character, then colour 1E
DW 1E48,1E45,1E58
DW 1E57,1E45,1E4C
DW 1E44
