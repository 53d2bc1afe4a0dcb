/*
 * Reads and writes the settings, passes the debug flag on to a form's database objects and splits
 * paths, for the state that the forms share by reference.
 */
#include "monitor/frame/monitorcontext.h"

#include "common/hostprogram.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "platform/paths.h"

namespace tavo::monitor {

MonitorContext::MonitorContext(QObject *parent) : QObject(parent)
{
    // The design-time mode of the session; the log-on form sets it at every log-on.
    osOracle.SetConnectAs(ora::caSYSDBA);
}

void MonitorContext::readSettings()
{
    // Only the settings base is replaced; the log-on state, version texts and debug flag stay.
    static_cast<common::MonitorSettings &>(*this) = common::MonitorSettings::read(common::monitorIni(common::Program::Monitor));
}

bool MonitorContext::writeSettings() const
{
    platform::IniFile ini = common::monitorIni(common::Program::Monitor);
    return common::MonitorSettings::write(ini);
}

void MonitorContext::applyDebug(QObject *form) const
{
    if (!form)
        return;
    // The search covers children at every depth, but a query without a parent is not reached.
    for (ora::TOracleQuery *q : form->findChildren<ora::TOracleQuery *>())
        q->SetDebug(debugFlag);
    for (ora::TOracleDataSet *ds : form->findChildren<ora::TOracleDataSet *>())
        ds->SetDebug(debugFlag);
}

bool MonitorContext::isGeslaUser(const QString &user)
{
    return kGeslaUsers.split(u',').contains(user.toUpper());
}

void MonitorContext::FileDirName(const QString &niz, QString &fileName, QString &FileDir)
{
    const platform::SplitPath parts = platform::splitPath(niz);
    FileDir = parts.folder;
    // Without a folder the name is kept whole; only a name after a folder is cut.
    fileName = FileDir.isEmpty() ? parts.fileName : parts.fileName.left(100);
}

} // namespace tavo::monitor
