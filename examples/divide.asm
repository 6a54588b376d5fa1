; divide.asm - signed division: q% = a% \ b% and r% = a% MOD b%
; CALL ABSOLUTE(a%, b%, q%, r%, SADD(asm$))
; b% = 0 leaves q% and r% as they were (the 8086 would stop with a divide error), and so
; would -32768 \ -1, whose quotient does not fit: do not pass it
PUSH BP
MOV BP,SP
; four arguments: a% at [BP+C], b% at [BP+A], q% at [BP+8], r% at [BP+6]
MOV BX,[BP+C]
MOV AX,[BX]
MOV BX,[BP+A]
MOV CX,[BX]
; 000D: b% = 0 goes straight to the end
JCXZ 1C
CWD
IDIV CX
MOV BX,[BP+8]
MOV [BX],AX
MOV BX,[BP+6]
MOV [BX],DX
; 001C: the end
POP BP
RETF 8
