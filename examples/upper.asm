; upper.asm - turns the letters a to z of text$ into capitals, in place
; CALL ABSOLUTE(text$, SADD(asm$))
; a string argument passes the address of its descriptor: a word with the length, then a
; word with the offset of the characters in DGROUP; the length stays the same
PUSH BP
MOV BP,SP
; SI must come back as it was
PUSH SI
MOV SI,[BP+6]
MOV CX,[SI]
MOV SI,[SI+2]
; 000C: an empty string has nothing to change
JCXZ 1F
; 000E: one character
MOV AL,[SI]
CMP AL,61
JB 1C
CMP AL,7A
JA 1C
SUB AL,20
MOV [SI],AL
; 001C: the next
INC SI
LOOP E
; 001F: the end
POP SI
POP BP
RETF 2
