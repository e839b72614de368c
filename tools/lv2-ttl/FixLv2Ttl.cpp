// Rewrites the dsp.ttl that JUCE 7.0.5's LV2 helper writes into the bundle, where it tells hosts
// less than the plug-in means:
//   - the scale points of a parameter with named values (a choice or a switch) are in 0 to 1
//     while its range and everything the host sends are in the parameter's own units, so a
//     host's "1/16" (0.5) would choose Off; each point becomes minimum + value * (max - min),
//     which is the plug-in's own value for it, since such ranges are linear;
//   - every audio output is "Audio Out N"; each is named after its bus and side ("O-daiko L").
// Usage: sorrelin-fix-lv2-ttl BUNDLE_DIR. Exit status 0 when the file was rewritten.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Heads the rewritten file, so that a second run leaves it as it is.
const std::string rewrittenMark =
    "# Scale points in their parameters' units; outputs named after their buses.";

std::optional<std::string> afterPrefix(const std::string& line, const std::string& prefix)
{
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    return line.substr(prefix.size());
}

std::string quoted(const std::string& line)
{
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    return first == std::string::npos || last == first ? std::string()
                                                       : line.substr(first + 1, last - first - 1);
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

double leadingNumber(const std::string& text)
{
    return std::stod(text);
}

struct Rewrite
{
    std::vector<std::string> lines;
    int scalePoints = 0;
    int ports = 0;
};

// The output groups' names by their symbol ("output_group_2" -> "O-daiko").
std::map<std::string, std::string> groupNames(const std::vector<std::string>& lines)
{
    std::map<std::string, std::string> names;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        if (const auto group = afterPrefix(lines[i], "plug:output_group_"))
            if (lines[i + 1] == "\ta pg:OutputGroup ;")
                names["plug:output_group_" + *group] = quoted(lines[i + 2]);
    return names;
}

std::string portName(const std::vector<std::string>& lines, std::size_t nameLine,
                     const std::map<std::string, std::string>& groups)
{
    std::string group;
    char side = 0;
    for (auto i = nameLine + 1; i < lines.size() && i < nameLine + 6; ++i)
    {
        if (const auto g = afterPrefix(lines[i], "\t\tpg:group "))
            group = g->substr(0, g->find(' '));
        if (lines[i].find("port-groups#left>") != std::string::npos)
            side = 'L';
        if (lines[i].find("port-groups#right>") != std::string::npos)
            side = 'R';
    }
    const auto found = groups.find(group);
    if (found == groups.end() || side == 0)
        return {};
    return found->second + " " + side;
}

Rewrite rewrite(const std::vector<std::string>& lines)
{
    Rewrite out;
    const auto groups = groupNames(lines);
    double minimum = 0.0;
    double maximum = 1.0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (afterPrefix(line, "plug:"))
        {
            minimum = 0.0;
            maximum = 1.0;
        }
        if (const auto v = afterPrefix(line, "\tlv2:minimum "))
            minimum = leadingNumber(*v);
        if (const auto v = afterPrefix(line, "\tlv2:maximum "))
            maximum = leadingNumber(*v);
        if (const auto v = afterPrefix(line, "\t\trdf:value "))
        {
            const auto plain = minimum + leadingNumber(*v) * (maximum - minimum);
            out.lines.push_back("\t\trdf:value " + numberText(plain) + " ;");
            ++out.scalePoints;
            continue;
        }
        if (afterPrefix(line, "\t\tlv2:name \"Audio Out "))
            if (const auto name = portName(lines, i, groups); !name.empty())
            {
                out.lines.push_back("\t\tlv2:name \"" + name + "\" ;");
                ++out.ports;
                continue;
            }
        out.lines.push_back(line);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: sorrelin-fix-lv2-ttl BUNDLE_DIR\n";
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/dsp.ttl";
    std::ifstream in(path);
    if (!in)
    {
        std::cerr << "cannot read " << path << "\n";
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    in.close();

    if (!lines.empty() && lines.front() == rewrittenMark)
    {
        std::cout << "dsp.ttl was rewritten before\n";
        return 0;
    }
    auto fixed = rewrite(lines);
    fixed.lines.insert(fixed.lines.begin(), rewrittenMark);
    // Written beside the file and renamed over it, so an interrupted build leaves no half file.
    const auto temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& line : fixed.lines)
            out << line << '\n';
        if (!out.flush())
        {
            std::cerr << "cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::cerr << "cannot replace " << path << "\n";
        return 1;
    }
    std::cout << "dsp.ttl: " << fixed.scalePoints << " scale points in their parameters' units, "
              << fixed.ports << " outputs named after their buses\n";
    return 0;
}
