; pixel.asm - the offset of pixel (x%, y%) on the 320x200 screen of SCREEN 13: offset% = y% * 320 + x%
; CALL ABSOLUTE(x%, y%, offset%, SADD(asm$))
; written for the 80186 and later (the .186 line): ENTER and LEAVE, and shifts by a number
; y% * 320 is y% * 256 + y% * 64, two shifts and an add (the 8086 shifts by CL only)
.186
; ENTER 0,0 is PUSH BP, MOV BP,SP: [BP+A] holds the address of x%, [BP+8] of y%, [BP+6] of offset%
ENTER 0,0
MOV BX,[BP+8]
MOV AX,[BX]
SHL AX,6
MOV DX,AX
SHL AX,2
ADD AX,DX
MOV BX,[BP+A]
ADD AX,[BX]
MOV BX,[BP+6]
MOV [BX],AX
; LEAVE is MOV SP,BP, POP BP
LEAVE
; three arguments: RETF takes their 6 bytes off the stack
RETF 6
