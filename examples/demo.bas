' demo.bas - a complete QuickBASIC program around the loader that hexweld writes
' for sum.asm (hexweld sum sum). Start QuickBASIC with /L, which loads the library
' that holds CALL ABSOLUTE:  QB /L DEMO.BAS
' The lines from CLS to DEF SEG are the loader as written, with its CALL line
' edited to pass the arguments; the other lines are the program's own.
CLS
asm$ = "5589E58B5E088B0F31C0E30401C8E2FC8B5E0689075DCA04000000"
a$ = ""
FOR a = 1 TO LEN(asm$) STEP 2
     b$ = MID$(asm$, a, 2)
     b$ = CHR$(VAL("&H" + b$))
     a$ = a$ + b$
NEXT
asm$ = a$

'If your asm proc has some calling parameters, put them before 'SADD(asm$)'
DO
     INPUT "Add the numbers from 1 to (0 to 255)"; n%
LOOP UNTIL n% >= 0 AND n% <= 255
' Nothing that makes a string may come between VARSEG and the CALL: it can move asm$.
DEF SEG = VARSEG(asm$)
     CALL ABSOLUTE(n%, total%, SADD(asm$))
DEF SEG
PRINT "1 + 2 + ... +"; n%; "="; total%
END
