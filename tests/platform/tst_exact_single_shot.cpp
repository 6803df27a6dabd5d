// The capture's wait: one call, never before its deadline, none once its context is gone.
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <memory>

#include "exact_single_shot.h"

class TestExactSingleShot : public QObject
{
    Q_OBJECT

private slots:
    void once_and_never_early_data();
    void once_and_never_early();
    void not_once_the_context_is_gone();
    void the_call_may_end_its_context();
    void an_unseen_expiry_reaches_no_later_timer();
};

void TestExactSingleShot::once_and_never_early_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("at once") << 0;
    QTest::newRow("a millisecond") << 1;
    QTest::newRow("a fraction of a second") << 37;
    QTest::newRow("the capture's wait") << 140;
    QTest::newRow("over a second") << 1100;
}

void TestExactSingleShot::once_and_never_early()
{
    QFETCH(int, ms);
    QObject context;
    int calls = 0;
    bool early = false;
    // Started before the call is set up, so it can only expire sooner than the call's own.
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    exact_single_shot(ms, &context, [&] {
        ++calls;
        early = early || !deadline.hasExpired();
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, ms + 5000);
    QVERIFY(!early);
    // A one-shot: as long again brings no second call.
    QTest::qWait(ms + 20);
    QCOMPARE(calls, 1);
}

void TestExactSingleShot::not_once_the_context_is_gone()
{
    auto context = std::make_unique<QObject>();
    bool called = false;
    exact_single_shot(10, context.get(), [&] { called = true; });
    context.reset();
    bool later = false;
    exact_single_shot(40, this, [&] { later = true; });
    QTRY_VERIFY(later);
    QVERIFY(!called);
}

void TestExactSingleShot::the_call_may_end_its_context()
{
    auto *context = new QObject;
    const QPointer<QObject> watch(context);
    exact_single_shot(5, context, [context] { delete context; });
    QTRY_VERIFY(watch.isNull());
}

void TestExactSingleShot::an_unseen_expiry_reaches_no_later_timer()
{
    // A timer that expired while the event loop was busy and then went with its context: what
    // it leaves for the timers after it must not make them early.
    for (int round = 0; round < 3; ++round) {
        auto context = std::make_unique<QObject>();
        bool called = false;
        exact_single_shot(1, context.get(), [&] { called = true; });
        QThread::msleep(20);
        context.reset();
        QVERIFY(!called);
    }
    int calls = 0;
    bool early = false;
    const QDeadlineTimer deadline(60, Qt::PreciseTimer);
    exact_single_shot(60, this, [&] {
        ++calls;
        early = early || !deadline.hasExpired();
    });
    QTRY_COMPARE(calls, 1);
    QVERIFY(!early);
}

QTEST_GUILESS_MAIN(TestExactSingleShot)
#include "tst_exact_single_shot.moc"
