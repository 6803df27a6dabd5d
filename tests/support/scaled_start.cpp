/*
 * Records three environment variables, joined without separators, before disable_toolkit_scaling
 * runs; the text is empty only when all three are unset or empty.
 */
#include "support/scaled_start.h"

#include <QtGlobal>

#include "startup.h"

namespace {

QByteArray announced;

} // namespace

void start_scaled_run()
{
    announced = qgetenv("QT_SCREEN_SCALE_FACTORS") + qgetenv("QT_SCALE_FACTOR") +
                qgetenv("QUENDRIX_TEST_XFT_DPI");
    qInfo("announced: %s", announced.constData());
    disable_toolkit_scaling();
}

QByteArray announced_scaling()
{
    return announced;
}
