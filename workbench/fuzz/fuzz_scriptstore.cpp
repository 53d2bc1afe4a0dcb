// libFuzzer target for the script runner's text rules and the worksheet's
// statement preparation: the input is a script as the runner cuts and reads
// it (blocks, #DECLARE, variables, #IF, #PL/SQL#, #ENABLE#/#DISABLE#, the
// clean-up of a PL/SQL file) and an editor text as a worksheet sends it, with
// an error place mapped back into the editor.
#include "workbench/frame/maincontext.h"
#include "workbench/scripts/scriptstore.h"
#include "workbench/worksheet/worksheet.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace tavo::workbench;
using namespace tavo::workbench::scriptstore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // The runner's pass over a script (TfmScript::shraniVTabelo).
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList names, values;
    for (const QString &raw : cutBlocks(lines)) {
        QString block = trimControl(raw);
        QString name, value;
        if (parseDeclare(block, &name, &value)) {
            if (names.size() < 50) {
                names << name;
                values << value;
            }
            continue;
        }
        const std::optional<QString> replaced = replaceVariables(block, names, values);
        if (!replaced)
            continue;
        block = *replaced;
        TIfDirective d;
        if (parseIf(block, &d))
            block = d.statement;
        (void)plsqlFile(block);
        (void)DopustnaNapaka(block);
        TConstraintDirective cd;
        (void)parseConstraintDirective(block, QStringLiteral("DARV"), &cd);
        (void)f_pocistiNiz(block);
        (void)TMainContext::f_venPodpicje(block);
    }

    // The worksheet: the statement sent and an error place in it.
    const TPreparedStatement s = TfmWorkSheet::prepareStatement(text);
    if (s.start < 0 || s.start > text.size() || !text.mid(s.start).startsWith(s.text))
        std::abort();
    int line = size > 0 ? data[0] % 16 : 1;
    int position = size > 1 ? data[1] : 1;
    TfmWorkSheet::placeInEditor(s, text, &line, &position);
    const QStringList editorLines = text.split(u'\n');
    if (line >= 1 && line <= editorLines.size())
        (void)TfmWorkSheet::markerLine(editorLines.at(line - 1), position);
    return 0;
}
