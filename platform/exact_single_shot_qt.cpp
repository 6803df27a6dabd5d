/*
 * Hands the whole wait to one precise Qt timer, bound to context's thread and life.
 */
#include "exact_single_shot.h"

#include <QTimer>

void exact_single_shot(int ms, QObject *context, std::function<void()> call)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(call));
}
