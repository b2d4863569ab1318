// The command language: one line at a time, a command or a data row.
#include "context.h"

#include "slide_painter.h"

namespace quenby {

int32_t Context::runLine(LineRun& run, std::string_view line)
{
    // A UTF-8 byte order mark is stripped before trimming, so the first line of a file saved with
    // one still reads as a command. The test runs on every line, not only a file's first.
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
        line.remove_prefix(3);
    std::string_view text = trim(line);
    int32_t result = QB_OK;
    // "##" is tested before the single "#", so such comment lines never reach runCommand. Any
    // other line that starts with "#" is a command, and everything else is a data row.
    if (text.empty() || startsWith(text, "##") || text.front() == ';')
        result = QB_OK; // blank and comment lines
    else if (text.front() == '#')
        result = runCommand(run, text);
    else
        result = runDataRow(run, text);
    // Every line is logged with its result, comment and blank lines included, and the line is
    // logged as given, before trimming.
    log(result, run, line);
    return result;
}

int32_t Context::runDataRow(LineRun& run, std::string_view line)
{
    // A data row needs a current slide. An id of 0, or one whose slide was deleted, fails with
    // QB_E_SLIDE.
    Slide* target = slide(*run.slide);
    if (!target)
        return QB_E_SLIDE;
    // The row is parsed by the slide's own syntax, which the Syntax command sets.
    auto row = parseDataRow(line, target->style.syntax);
    if (!row)
        return QB_E_COMMAND;
    target->addPoint(*row);
    // lastChanged only saves a set insert when rows in a row feed the same slide. dataChanged is a
    // set, so a repeated id would do no harm.
    if (run.lastChanged != target->id) {
        run.dataChanged.insert(target->id);
        run.lastChanged = target->id;
    }
    return QB_OK;
}

int32_t Context::runCommand(LineRun& run, std::string_view line)
{
    CommandLine command = splitCommand(line);
    std::string_view name = command.name;
    std::string_view argument = command.argument;

    // Lines that need no slide.
    if (equalsNoCase(name, "NewSlide"))
        return newSlide(run, argument);
    if (equalsNoCase(name, "EchoFile"))
        return echoFile(argument);
    if (equalsNoCase(name, "Echo")) {
        echo(argument);
        return QB_OK;
    }
    if (equalsNoCase(name, "About")) {
        about_ = std::string(argument);
        return QB_OK;
    }
    if (equalsNoCase(name, "QBFontsDir"))
        return fontsDir(argument);
    if (equalsNoCase(name, "Include")) {
        if (argument.empty())
            return QB_E_COMMAND;
        // The included file runs with the same LineRun, so its slide switches, its depth handling
        // and its change sets all carry back to this run.
        return runFile(run, std::string(argument));
    }
    if (equalsNoCase(name, "Slide"))
        return gotoSlide(run, argument);

    // Every command from here on acts on the current slide and fails with QB_E_SLIDE when there is
    // none.
    Slide* target = slide(*run.slide);
    if (!target)
        return QB_E_SLIDE;
    if (equalsNoCase(name, "SetFilm"))
        return setFilm(*target, argument);
    // With an argument, DeleteFilm matches nothing here, nor in designCommand or viewCommand, so
    // it ends as QB_E_COMMAND. The same holds for DeleteSlide and ClearSlide.
    if (equalsNoCase(name, "DeleteFilm") && argument.empty()) {
        for (int32_t id : films_.others(target->id))
            deleteSlide(id);
        return QB_OK;
    }
    if (equalsNoCase(name, "DeleteSlide") && argument.empty()) {
        // The next slide is found before the deletion, because deleteSlide takes the id out of
        // films_. A step that returns the same id means there is no neighbour that way. With
        // neither a next nor a previous slide, the current id becomes 0.
        int32_t next = films_.step(target->id, ">");
        if (next == target->id)
            next = films_.step(target->id, "<");
        deleteSlide(target->id);
        *run.slide = next == target->id ? 0 : next;
        return QB_OK;
    }
    if (equalsNoCase(name, "ClearSlide") && argument.empty()) {
        // Clearing counts as a data change, so finishRun raises one data-changed event and no
        // separate redraw.
        target->clearData();
        run.dataChanged.insert(target->id);
        return QB_OK;
    }
    if (equalsNoCase(name, "SlideMove"))
        return films_.move(target->id, argument) ? QB_OK : QB_E_COMMAND;
    if (equalsNoCase(name, "Series")) {
        target->series.emplace_back().name = std::string(argument);
        run.dataChanged.insert(target->id);
        return QB_OK;
    }
    if (equalsNoCase(name, "Syntax"))
        return parseSyntax(argument, target->style.syntax) ? QB_OK : QB_E_COMMAND;
    // designCommand runs first and viewCommand second. Each returns nothing for a name it does not
    // own, so a name neither knows ends as QB_E_COMMAND.
    if (auto result = designCommand(*target, name, argument, run))
        return *result;
    return viewCommand(*target, name, argument, run).value_or(QB_E_COMMAND);
}

std::optional<int32_t> Context::designCommand(Slide& target, std::string_view name, std::string_view argument, LineRun& run)
{
    SlideStyle& style = target.style;
    if (equalsNoCase(name, "Title")) {
        target.title = std::string(argument);
    } else if (equalsNoCase(name, "Title.Justify")) {
        if (equalsNoCase(argument, "left"))
            style.titleJustify = Justify::Left;
        else if (equalsNoCase(argument, "center") || equalsNoCase(argument, "centre"))
            style.titleJustify = Justify::Center;
        else if (equalsNoCase(argument, "right"))
            style.titleJustify = Justify::Right;
        else
            return QB_E_COMMAND;
    } else if (equalsNoCase(name, "Slide.Background") || equalsNoCase(name, "Slide.BorderColor")) {
        auto value = parseInteger(argument);
        // The colour must be a number from 0 to 0xFFFFFF. For example, 0xFF0000 passes, while -1
        // and 0x1000000 fail.
        if (!value || *value < 0 || *value > 0xFFFFFF)
            return QB_E_COMMAND;
        (equalsNoCase(name, "Slide.Background") ? style.background : style.borderColor) = colourFromNumber(*value);
    } else if (equalsNoCase(name, "Slide.Border") || equalsNoCase(name, "ExtraY")) {
        // Border and ExtraY share one check: a whole number from 0 to 100.
        auto value = parseInteger(argument);
        if (!value || *value < 0 || *value > 100)
            return QB_E_COMMAND;
        (equalsNoCase(name, "ExtraY") ? style.extraY : style.border) = int(*value);
    } else {
        // Only the names handled above reach the redraw mark. A bad argument returns early, before
        // any redraw is queued.
        return std::nullopt;
    }
    // The redraw is queued, not raised. finishRun raises it later, unless the slide also had a
    // data change.
    run.redraw.insert(target.id);
    return QB_OK;
}

std::optional<int32_t> Context::viewCommand(Slide& target, std::string_view name, std::string_view argument, LineRun& run)
{
    SlideStyle& style = target.style;
    if (equalsNoCase(name, "ShowTN")) {
        if (equalsNoCase(argument, "never"))
            style.labels = LabelMode::Never;
        else if (equalsNoCase(argument, "select"))
            style.labels = LabelMode::Selected;
        else if (equalsNoCase(argument, "always"))
            style.labels = LabelMode::Always;
        else
            return QB_E_COMMAND;
        run.redraw.insert(target.id);
        return QB_OK;
    }
    // SelectOutside sets its flag without queuing a redraw, while StatusBar.Visible queues one.
    if (equalsNoCase(name, "StatusBar.Visible") || equalsNoCase(name, "SelectOutside")) {
        auto on = parseSwitch(argument);
        if (!on)
            return QB_E_COMMAND;
        if (equalsNoCase(name, "SelectOutside")) {
            style.selectOutside = *on;
        } else {
            style.statusVisible = *on;
            run.redraw.insert(target.id);
        }
        return QB_OK;
    }
    if (equalsNoCase(name, "SelectMode") || equalsNoCase(name, "SelectShape")) {
        bool mode = equalsNoCase(name, "SelectMode");
        auto value = parseInteger(argument);
        // SelectMode takes 0 to 3 and SelectShape takes 0 to 4. For example, "SelectShape 4"
        // passes and "SelectMode 4" fails. Neither queues a redraw.
        if (!value || *value < 0 || *value > (mode ? 3 : 4))
            return QB_E_COMMAND;
        (mode ? style.selectMode : style.selectShape) = int(*value);
        return QB_OK;
    }
    return std::nullopt;
}

} // namespace quenby
