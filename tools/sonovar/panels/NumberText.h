#pragma once

#include <string>

// The check every panel and the preferences window apply to a typed number
// before accepting it: not empty, the first character a decimal digit, '-' or
// '+', and the whole text one base-10 integer. "-5", "+7" and "007" pass;
// "", "+", " 1", "1 ", "1.5" and "1e3" do not. Out-of-range values still
// pass (they read as the nearest long); callers bound what they take.
bool isInteger(const std::string& text);
