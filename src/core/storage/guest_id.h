#pragma once
// The machine's permanent guest identity, sent with every request so a player can
// practise without an account.

#include <QString>

namespace vt {

class Prefs;

// The stored "vt.guest_id" when it holds at least 16 characters that can be sent as a
// header token; otherwise a new one of 32 lower-case hexadecimal digits from a secure
// random source, stored without waiting (kept in memory only when the preferences could
// not be read). A stored id that cannot be used is damaged: the store keeps a copy of
// the file before the new id replaces it.
QString ensureGuestId(Prefs& prefs);

}  // namespace vt
