#include "message/attachment.h"

void capture_attachment(Run&, plat::File&) {}
