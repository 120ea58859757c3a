/*
 * Formats the message with its value and throws it as an EListError.
 */
#include "filelist/lists.h"

#include "support/message_format.h"

namespace kestrove {

void RaiseListError(std::string_view message, int value) {
  throw EListError(FormatMessage(message, '.', value));
}

}  // namespace kestrove
