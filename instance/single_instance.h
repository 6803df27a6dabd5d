#pragma once

#include <QObject>
#include <QString>

#include <memory>

// The windowed program runs once per desktop: the first start claims the desktop's key and
// keeps it until it ends; a later start asks that one to come to the front and ends itself.
// A claim left by an instance that was killed is taken over. The command line never comes here.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // key as instance_key gives it; an empty key claims nothing, and every start is the first.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this start is the desktop's first one (or the claim can't be made at all: the
    // program never refuses to start over it); false once the first one was asked to come to
    // the front, and this start should end.
    bool claim();

signals:
    // A later start asked for the windows: the frame and its bar come to the front.
    void activation_requested();

private:
    struct Claim;
    QString _key;
    std::unique_ptr<Claim> _claim;
};
