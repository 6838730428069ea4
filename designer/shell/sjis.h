// Shift-JIS (CP932) bytes <-> QString, for texts that reach the screen or
// come from the user.
#ifndef ZELDESK_SJIS_H
#define ZELDESK_SJIS_H

#include <QString>
#include <string>
#include <string_view>

namespace zeldesk {

QString fromSjis(std::string_view bytes);
// Characters CP932 cannot carry become "?".
std::string toSjis(const QString &text);

}  // namespace zeldesk

#endif
