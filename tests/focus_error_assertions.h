#pragma once

#include "focus/errors.h"

#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

/// Whether `action` throws a focus::Exception of exactly this kind with exactly this message;
/// otherwise the failure says what came instead: a value, no error, or another error.
template <class Action>
testing::AssertionResult throwsFocusError(Action action, std::string_view kind,
                                          std::string_view message)
{
    try {
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            return testing::AssertionFailure() << "nothing was thrown";
        } else {
            const auto value = action();
            return testing::AssertionFailure()
                   << "nothing was thrown; the value is " << testing::PrintToString(value);
        }
    } catch (const focus::Exception &error) {
        if (error.kind() == kind && error.message() == message)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "threw " << error.kind() << " \"" << error.message() << "\"";
    }
}

/// Expects `expression` to throw the focus::Exception of this kind with this message.
#define EXPECT_FOCUS_ERROR(expression, kind, message)                                              \
    EXPECT_TRUE(throwsFocusError([&] { return expression; }, kind, message))                       \
        << "expected " << (kind) << " \"" << (message) << "\""
