#include "plugins/plugins.h"

namespace vt::runner {

namespace {

class UpdaterPlugin final : public platform::Channel {
public:
    QString name() const override { return QString::fromLatin1(platform::kUpdaterChannel); }

    QCoro::Task<QVariant> invoke(QString method, QVariant) override {
        throw platform::ChannelError(QStringLiteral("not-available"),
                                     QStringLiteral("self-updating is not available (%1)").arg(method));
        co_return {};
    }
};

}  // namespace

std::unique_ptr<platform::Channel> makeUpdaterPlugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace vt::runner
