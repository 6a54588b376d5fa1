// The fixed lines a loader ends with, after its code lines, exactly as the
// file holds them (without line ends). The tests' one copy: every test that
// builds or reads a loader takes them from here, independent of the loader's
// own table.
#pragma once

#include <array>
#include <string_view>

namespace hexweld::testing {

inline constexpr std::array<std::string_view, 12> kLoaderTail = {
    "a$ = \"\"",
    "FOR a = 1 TO LEN(asm$) STEP 2",
    "     b$ = MID$(asm$, a, 2)",
    "     b$ = CHR$(VAL(\"&H\" + b$))",
    "     a$ = a$ + b$",
    "NEXT",
    "asm$ = a$",
    "",
    "'If your asm proc has some calling parameters, put them before 'SADD(asm$)'",
    "DEF SEG = VARSEG(asm$)",
    "     CALL ABSOLUTE(SADD(asm$))",
    "DEF SEG",
};

}  // namespace hexweld::testing
