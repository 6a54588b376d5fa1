; arith.asm - 32-bit add and subtract with carry and borrow, INC, DEC, NEG, CMP and SUB, storing each result and the flags it leaves
; in:  DS:0100 first number, DS:0104 second number (dwords, low word first), DS:0108 a word
; out: DS:0200 sum, DS:0204 its flags (OF SF ZF AF PF CF kept by AND 08D5),
;      DS:0206 difference, DS:020A its flags, DS:020C.. the flags after INC, DEC, NEG, CMP, SUB
MOV AX,[100]
MOV DX,[102]
ADD AX,[104]
ADC DX,[106]
MOV [200],AX
MOV [202],DX
PUSHF
POP BX
AND BX,8D5
MOV [204],BX
MOV AX,[100]
MOV DX,[102]
SUB AX,[104]
SBB DX,[106]
MOV [206],AX
MOV [208],DX
PUSHF
POP BX
AND BX,8D5
MOV [20A],BX
STC
MOV AL,FF
INC AL
LAHF
MOV [20C],AH
DEC AL
LAHF
MOV [20D],AH
MOV CL,80
DEC CL
PUSHF
POP BX
AND BX,8D5
MOV [20E],BX
NEG WORD PTR [108]
SBB CX,CX
MOV [210],CX
ADD WORD PTR [108],105
CMP WORD PTR [108],100
LAHF
MOV [212],AH
MOV SI,[108]
SUB SI,101
LAHF
MOV [213],AH
RETF
