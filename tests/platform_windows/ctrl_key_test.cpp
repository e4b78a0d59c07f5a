/*
 * Tests ctrl_key_character, which gives a lower-case digit or letter for a virtual key only when
 * Control is the one modifier held. Numpad digits, function keys and punctuation give nothing,
 * even with Control alone.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/windows/win32_key_map.h"

namespace brindova::platform::win32 {
namespace {

// Sets the right Control and the left Shift, Alt and logo keys.
Modifiers held(bool control, bool shift = false, bool alt = false, bool logo = false) {
    Modifiers modifiers;
    modifiers.right_control = control;
    modifiers.left_shift = shift;
    modifiers.left_alt = alt;
    modifiers.right_logo = logo;
    return modifiers;
}

TEST(CtrlKeyCharacter, OnlyDigitsAndLettersWithControlAlone) {
    struct Case {
        UINT virtual_key;
        Modifiers modifiers;
        std::optional<char> expected;
    };
    // 'G' gives 'g': the virtual key code is the upper-case letter, but the result is lower case.
    const Case cases[] = {
        {'2', held(true), '2'},
        {'G', held(true), 'g'},
        {'0', held(true), '0'},
        {'Z', held(true), 'z'},
        {'2', held(false), std::nullopt},
        {'2', held(true, true), std::nullopt},
        {'G', held(true, false, true), std::nullopt},
        {'G', held(true, false, false, true), std::nullopt},
        {VK_NUMPAD2, held(true), std::nullopt},
        {VK_F5, held(true), std::nullopt},
        {'/', held(true), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtual_key);
        EXPECT_EQ(ctrl_key_character(c.virtual_key, c.modifiers), c.expected);
    }
}

}  // namespace
}  // namespace brindova::platform::win32
