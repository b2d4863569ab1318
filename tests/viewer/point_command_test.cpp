/*
 * Checks how a point's command text is split into a document to open or a program with arguments,
 * and how the drawer passes the result to the shell. The first test calls ReadPointCommand on a
 * table of inputs. The second runs ExecutePointCommand and reads back the recording shell's lists
 * of opened URLs and started programs, which must also hold no messages.
 */
#include "frm_drawer.h"
#include "point_command.h"
#include "viewer_fixture.h"

namespace {

using TKind = TPointCommand::TKind;

TEST(PointCommand, SplitsIntoDocumentOrProgramAndArguments)
{
    struct TCase {
        QString text;
        TKind kind;
        QString target;
        QStringList arguments;
    };
    // The rules shown: a leading "start" in any case, followed by a target, opens a document. A
    // bare "start" or blank text gives None, and "startup.exe" is a program, not "start". Quotes
    // group words and an unclosed quote runs to the end. Empty quotes give an empty argument.
    const TCase cases[] = {
        {"start readme.txt", TKind::Document, "readme.txt", {}},
        {"  START   \"my notes.txt\"  ", TKind::Document, "my notes.txt", {}},
        {"start", TKind::None, "", {}},
        {"startup.exe", TKind::Program, "startup.exe", {}},
        {"startup.exe /silent", TKind::Program, "startup.exe", {"/silent"}},
        {"\"/opt/chart tools/show\" -a \"two words\" end", TKind::Program, "/opt/chart tools/show",
         {"-a", "two words", "end"}},
        {"\"/opt/unclosed tool", TKind::Program, "/opt/unclosed tool", {}},
        {"echo day 10", TKind::Program, "echo", {"day", "10"}},
        // Nothing reaches a shell: separators and substitutions are plain argument text.
        {"ls; rm -rf $HOME `id`", TKind::Program, "ls;", {"rm", "-rf", "$HOME", "`id`"}},
        {"prog \"\" x", TKind::Program, "prog", {"", "x"}},
        {"   ", TKind::None, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TPointCommand command = ReadPointCommand(c.text);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.target, c.target);
        EXPECT_EQ(command.arguments, c.arguments);
    }
}

TEST_F(ViewerTest, PointCommandOpensDocumentsAndStartsProgramsThroughTheShell)
{
    TfrmDrawer* window = Start();
    ASSERT_NE(window, nullptr);
    // The current folder is the test folder, so a relative document name resolves to a file inside
    // it.
    QDir::setCurrent(folder_.path());

    window->ExecutePointCommand(QStringLiteral("start readme.txt"));
    ASSERT_EQ(shell_->opened.size(), 1u);
    EXPECT_EQ(shell_->opened[0], QUrl::fromLocalFile(QDir(folder_.path()).absoluteFilePath("readme.txt")));

    // A target with a URL scheme reaches the shell as that URL, not as a local file.
    window->ExecutePointCommand(QStringLiteral("start https://example.org/chart"));
    ASSERT_EQ(shell_->opened.size(), 2u);
    EXPECT_EQ(shell_->opened[1], QUrl(QStringLiteral("https://example.org/chart")));

    window->ExecutePointCommand(QStringLiteral("startup.exe"));
    window->ExecutePointCommand(QStringLiteral("\"/opt/chart tools/show\" -a \"two words\""));
    ASSERT_EQ(shell_->started.size(), 2u);
    EXPECT_EQ(shell_->started[0].first, QStringLiteral("startup.exe"));
    EXPECT_TRUE(shell_->started[0].second.isEmpty());
    EXPECT_EQ(shell_->started[1].first, QStringLiteral("/opt/chart tools/show"));
    // Quoted words arrive as one argument with the quotes removed.
    EXPECT_EQ(shell_->started[1].second, (QStringList{"-a", "two words"}));
    EXPECT_TRUE(shell_->messages.isEmpty());
}

}  // namespace
