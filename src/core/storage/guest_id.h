#pragma once
// The machine's permanent guest identity, sent with every request so a player can
// practise without an account.

#include <QString>

namespace vt {

class Prefs;

// The stored "vt.guest_id" when it holds at least 16 characters; otherwise a new one of
// 32 lower-case hexadecimal digits from a secure random source, stored without waiting
// (kept in memory only when the preferences could not be read).
QString ensureGuestId(Prefs& prefs);

}  // namespace vt
