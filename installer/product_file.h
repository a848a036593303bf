// A vendor's product description PRODUKT.TXT on the medium, in the answers file's form: one
// "key = value" a line, '#' starts a comment, blank lines are ignored, UTF-8 (a byte order mark
// allowed). It replaces the built-in product: name, directory, threshold, file rows, archives,
// start command, copyright. A mistake anywhere refuses the whole description at start, so that
// a vendor's typo never shows a broken screen to a user.
#pragma once

#include <string>
#include <string_view>

#include "installer/product.h"

namespace installer {

// The description's name on the medium, found beside the program by DOS rules.
inline constexpr std::string_view kProductFileName = "PRODUKT.TXT";

// Reads a description's text into 'product'. False with the reason in 'why' and the line it
// is on in 'line' (0 for what no line holds: a key that is missing).
bool ParseProduct(std::string_view text, ProductDescription& product, int& line, std::string& why);

// Reads PRODUKT.TXT from the program's directory into Product; without one the built-in
// product stays. False with "HOSTPATH:LINE: why" (or "HOSTPATH: why") in 'error'.
bool ReadProductFile(std::string& error);

// At start, after the host and before the first screen: a refused description is logged,
// reported on standard error once the terminal is given back, and ends the run with status 0.
void StartProduct();

}  // namespace installer
