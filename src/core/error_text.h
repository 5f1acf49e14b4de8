#pragma once
// How a caught failure is written to the debug console: its kind, and for a server call
// its status and reason code. Never the server's own text (it is the player's to read,
// on screen), a token or a body.

#include <QString>

#include <exception>

namespace vt {

// "ApiException(503, busy)", "StaleSessionException", "TransportError(receive timeout)",
// "ChannelError(unavailable)"; the app's own errors (program errors, reply shapes) with
// their text; "unknown error" for anything that is not a std::exception.
QString errorText(const std::exception_ptr& error);
QString errorText(const std::exception& error);

}  // namespace vt
