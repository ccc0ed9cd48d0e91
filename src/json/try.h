#pragma once

// Returns the error of a failed Status or Result from the enclosing function.
#define TANDREL_TRY(expr)                                   \
    do {                                                    \
        if (auto tandrel_try_ = (expr); !tandrel_try_.ok()) \
            return std::move(tandrel_try_).take_error();    \
    } while (0)
