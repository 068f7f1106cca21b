// unixODBC's headers first, then ours: the shared Windows names must agree (TypesTest.cpp has
// the other order through the graphics headers, which odbc/ code also includes).
#include "platform/graphics/Gdi.h"
#include "platform/rtl/Types.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <type_traits>

TEST(WindowsTypes, AgreeWithUnixOdbc) {
    static_assert(std::is_same_v<HWND, void*>);
    static_assert(std::is_same_v<DWORD, unsigned int>);
    static_assert(std::is_same_v<WORD, unsigned short>);
    static_assert(std::is_same_v<BYTE, unsigned char>);
    static_assert(std::is_same_v<CHAR, char>);
    BOOL flag = TRUE;
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(sizeof(SQLHWND), sizeof(HWND));
}
