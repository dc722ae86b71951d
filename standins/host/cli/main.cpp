// varnel-host: a stand-in for the CIM server, which loads the provider and runs requests from the command line.
#include "cim_server/layout.h"
#include "cli/commands.h"
#include "cli/query.h"
#include "cli/render.h"

#include <CLI/CLI.hpp>

#include <iostream>

using namespace standin;

namespace {

using Command = std::function<void(Server&, Answers&)>;

// What parsing fills in. The defaults are what runs without a command: the overview, in the
// current directory. Options and callbacks hold references into this object, and so can the chosen
// command, so it must stay where it is until the command has run.
struct Invocation {
    std::string directory = ".";
    QueryText queryText;
    Command command = printOverview;
};

void addQueryOptions(CLI::App& app, const Query& query, QueryText& text)
{
    app.add_option(query.kind == Query::enumeration ? "CLASS" : "PATH", text.target)->required();
    if (query.kind == Query::associators || query.kind == Query::references) {
        app.add_option("--assoc-class", text.assocClass, "Follow only this association and its subclasses");
        app.add_option("--result-class", text.resultClass, "The class of the answers");
        app.add_option("--role", text.role, "The role that PATH plays");
    }
    if (query.kind == Query::associators) {
        app.add_option("--result-role", text.resultRole, "The role that the answers play");
    }
    if (query.takesProperties) {
        // Empty names are dropped, so a list of nothing but empty names becomes a list that is
        // present but empty. That differs from leaving the option out, which does not touch
        // text.properties.
        const auto keep = [&text](std::vector<std::string> names) {
            std::erase(names, "");
            text.properties = std::move(names);
        };
        // One argument per flag, split at commas: in "--properties A,B PATH" the PATH is still
        // taken as the target.
        app.add_option_function<std::vector<std::string>>("--properties", keep, "Only these, with commas between them")
            ->delimiter(',')
            ->allow_extra_args(false);
    }
}

void printAnswer(const QueryResult& result, Answers& answers)
{
    std::visit(
        [&](const auto& items) {
            for (const auto& item : items) {
                answers.write(toText(item));
            }
        },
        result);
}

void addCommands(CLI::App& app, Invocation& invocation)
{
    // The callback runs during parsing and just records the command. The work starts in run, once
    // the directory has been entered and the server exists.
    const auto add = [&](const char* name, const char* description, const Command& command) {
        return app.add_subcommand(name, description)->callback([&invocation, command] {
            invocation.command = command;
        });
    };
    app.add_option("--dir", invocation.directory, "Where the settings, fabric.json and the logs are");
    // Subcommands inherit fallthrough at the moment they are added, so it has to be set before
    // them. It lets --dir also stand after the command, as in "watch --dir logs".
    app.require_subcommand(0, 1)->fallthrough();
    for (const Query& query : queries()) {
        const auto run = [&query, &invocation](Server& server, Answers& answers) {
            printAnswer(query.run(server, invocation.queryText), answers);
        };
        // The queries share one QueryText, which works because at most one subcommand is accepted.
        addQueryOptions(*add(query.command, query.description, run), query, invocation.queryText);
    }
    add("watch", "Subscribe and print alerts until interrupted", watchAlerts);
    add("batch", "Answer one JSON request a line",
        [](Server& server, Answers& answers) { runBatch(server, std::cin, answers); });
}

void enter(const std::string& directory)
{
    std::error_code error;
    // Changes the directory of the whole process, so relative paths that the provider opens later
    // start there too.
    std::filesystem::current_path(directory, error);
    if (error) {
        throw std::system_error(error, "cannot work in " + directory);
    }
}

void run(int argc, char** argv)
{
    CLI::App app("Runs requests against the Varnel FC HBA provider. Without a command, lists the served classes and "
                 "the FC ports.",
                 "varnel-host");
    Invocation invocation;
    addCommands(app, invocation);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& helpWanted) {
        app.exit(helpWanted);
        return;
    }

    enter(invocation.directory);
    // Comes before the server so that whatever the provider prints while loading or running goes
    // to standard error. It also outlives the server, which is destroyed first.
    Answers answers;
    Server server(Repository::load(mofFolder()), ProviderLibrary(providerLibraryPath()));
    invocation.command(server, answers);
    // Closing the stream in the destructor would lose a write error, so this last flush is what
    // turns one into a failing exit status.
    answers.flush();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        run(argc, argv);
        return EXIT_SUCCESS;
    } catch (const Pegasus::CIMException& error) {
        std::cerr << "varnel-host: " << describe(error) << '\n';
    } catch (const std::exception& error) {
        std::cerr << "varnel-host: " << printable(error.what()) << '\n';
    }
    return EXIT_FAILURE;
}
