; bcd.asm - decimal arithmetic: packed BCD 1234 + 5678 and 1234 - 5678 (DAA, DAS),
; the ASCII sum "4729" + "0586" (AAA), the ASCII difference '3' - '8' (AAS), 7 * 9 split into digits (AAM), 73 from digits (AAD)
MOV AL,[100]
ADD AL,[102]
DAA
MOV [200],AL
MOV AL,[101]
ADC AL,[103]
DAA
MOV [201],AL
MOV AL,[100]
SUB AL,[102]
DAS
MOV [202],AL
MOV AL,[101]
SBB AL,[103]
DAS
MOV [203],AL
SBB AL,AL
MOV [204],AL
MOV SI,3
MOV CX,4
MOV AH,0
CLC
; 003A: next ASCII digit, from the last one
MOV AL,[SI+110]
ADC AL,[SI+114]
AAA
PUSHF
OR AL,30
POPF
MOV [SI+210],AL
DEC SI
LOOP 003A
MOV [214],AH
MOV AX,33
SUB AL,38
AAS
MOV [216],AX
MOV AL,7
MOV BL,9
MUL BL
AAM
MOV [218],AX
ADD AX,3030
XCHG AH,AL
MOV [21A],AX
MOV AX,703
AAD
MOV [21C],AX
RETF
