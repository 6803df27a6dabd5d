#pragma once

#include <QString>

#include "edges.h"

// Edge sets by name, so that table rows read as the edges they mean: "left top" is {left, top},
// "" the interior. An unknown name stops the test program.
EdgeSet edges_from(const QString &names);

// For QCOMPARE's messages: the names in the same form, "{}" for the interior.
char *toString(const EdgeSet &edges);
