// A briefing draw: typing a page of text with its codes, and one step of
// the animated picture; each draw of the briefing window does both.
#include "titles.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vks;

namespace
{

std::string page_text()
{
	std::string text = "$S1\n$Bpilot01\n$Ndoor01\n$C2\n";
	for (int line = 0; line < 20; ++line)
		text += "A line of the briefing, typed one character at a time.\n";
	return text;
}

void BM_BriefingTypesAPage(benchmark::State &state)
{
	const std::string text = page_text();
	briefing br;
	br.metrics.line_height = 8;
	for (auto _ : state)
	{
		briefing_init(br, text, 1, false);
		new_briefing_screen(br, true);
		br.delay_count = 0;
		for (int n = 0; n < 100000 && !briefing_process_char(br); ++n)
		{
		}
		benchmark::DoNotOptimize(br.streamcount);
	}
}
BENCHMARK(BM_BriefingTypesAPage);

void BM_BriefingAnimates(benchmark::State &state)
{
	briefing br;
	briefing_init(br, "$S1\n$Ndoor01\nx", 1, false);
	new_briefing_screen(br, true);
	br.delay_count = 0;
	while (!briefing_process_char(br))
	{
	}
	for (auto _ : state)
	{
		briefing_animate(br);
		benchmark::DoNotOptimize(br.bitmap_name);
	}
}
BENCHMARK(BM_BriefingAnimates);

} // namespace
