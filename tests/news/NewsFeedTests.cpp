// The news feed against a real HTTP server on 127.0.0.1: the request, the choice of item, the
// dismissed list in the per-user state file, bad answers and a server that never answers.
#include "NewsFixture.h"

#include "news/NewsFetchJob.h"
#include "news/NewsService.h"

using namespace quillon::test;

namespace
{
// The ids differ, so a test can tell from the id alone which item was chosen: a1 while it is not
// dismissed, b2 once it is.
const std::string twoItems = R"({"items": [
    {"id": "a1", "kind": "update", "title": "Version 1.1 is out", "body": "Faster.", "url": "https://orvaneaudio.com/1.1"},
    {"id": "b2", "kind": "news", "title": "Second", "body": "Two", "url": "https://orvaneaudio.com/b2"}]})";
} // namespace

TEST_F (NewsTest, AsksTheServiceOnceWithTheProductAndVersionAndDeliversTheFirstItem)
{
    server.serve (twoItems);
    FeedUnderTest feed (server.root());
    ASSERT_TRUE (feed.delivered());
    // delivered() stops pumping at the first delivery, so a second one already posted would go
    // unseen. Running what is queued gives it the chance to raise the count checked next.
    drainMessages();

    EXPECT_EQ (feed.deliveries, 1);
    // Comparing the whole list, not just its last entry, also fails on a repeated request.
    ASSERT_EQ (server.requestLines(), std::vector<std::string> { "GET /v1/news?product=quillon&v=1.0.0 HTTP/1.1" });
    ASSERT_TRUE (feed.item.has_value());
    EXPECT_EQ (feed.item->id, "a1");
    EXPECT_EQ (feed.item->kind, "UPDATE");
    EXPECT_EQ (feed.item->title, "Version 1.1 is out");
    EXPECT_EQ (feed.item->body, "Faster.");
    EXPECT_EQ (feed.item->url, "https://orvaneaudio.com/1.1");
    EXPECT_EQ (feed.feed.current.id, "a1");
}

TEST_F (NewsTest, TheProductSpeaksOnlyHttpsToItsOwnService)
{
    // The request is only built here, not sent, so the real service address can be checked without
    // any network traffic.
    const auto request = quillon::newsRequestFor (juce::URL (quillon::newsServiceRoot));
    EXPECT_TRUE (request.toString (true).startsWith ("https://"));
    EXPECT_TRUE (request.toString (true).endsWith ("/v1/news?product=quillon&v=1.0.0"));
    EXPECT_TRUE (juce::String (quillon::makerHomePage).startsWith ("https://"));
}

TEST_F (NewsTest, ChoosesTheFirstItemWhoseIdIsNotDismissed)
{
    struct Case
    {
        const char* name;
        std::string items;
        juce::String dismissed;
        std::optional<juce::String> chosen;
    };
    // The stored text is split at commas and each part compared whole, with case and spaces
    // counting. "A1,a,a1 ,1" holds four ids, none of them equal to a1, so a1 is still chosen;
    // "1,7" is the ids 1 and 7, not 17.
    const Case cases[] = {
        { "first dismissed shows the second", twoItems, "x,a1", juce::String ("b2") },
        { "all dismissed gives none", twoItems, "b2,a1", std::nullopt },
        { "dismissed ids match exactly", twoItems, "A1,a,a1 ,1", juce::String ("a1") },
        { "numeric id is its decimal text", R"({"items":[{"id":17},{"id":18}]})", "17", juce::String ("18") },
        { "numeric id not dismissed", R"({"items":[{"id":17}]})", "1,7", juce::String ("17") },
        { "no id, empty id, null id and non-objects are skipped",
          R"({"items":[{"title":"no id"},{"id":""},{"id":null},5,"text",[1],{"id":"ok"}]})", "", juce::String ("ok") },
        { "an empty list gives none", R"({"items":[]})", "", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The list has to be in the file before the feed is made, because a feed reads it once and
        // then keeps its own copy.
        storeDismissed (c.dismissed);
        server.serve (c.items);
        FeedUnderTest feed (server.root());
        ASSERT_TRUE (feed.delivered());
        // Mapping "no item" to an empty optional keeps it apart from an item whose id is empty,
        // which would be a wrong choice.
        EXPECT_EQ (feed.item.has_value() ? std::optional<juce::String> (feed.item->id) : std::nullopt, c.chosen);
    }
}

TEST_F (NewsTest, ReadsEachMemberAsTextAndKeepsOnlyHttpsLinks)
{
    struct Case
    {
        const char* json;
        const char* kind;
        const char* title;
        const char* body;
        const char* url;
    };
    const Case cases[] = {
        { R"({"id":"1","kind":"update","title":"T","body":"B","url":"https://a.b/c"})", "UPDATE", "T", "B", "https://a.b/c" },
        { R"({"id":"1","kind":"Update","url":"http://a.b/c","title":"T","body":"B"})", "NEWS", "T", "B", "" },
        { R"({"id":"1","kind":"news","url":"HTTPS://a.b/c"})", "NEWS", "", "", "" },
        { R"({"id":"1","kind":"UPDATE","url":"mailto:x@a.b"})", "NEWS", "", "", "" },
        { R"({"id":"1","url":"/relative"})", "NEWS", "", "", "" },
        { R"({"id":"1","kind":null,"title":42,"body":1.5,"url":"https://"})", "NEWS", "42", "1.5", "https://" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // The item sits behind an unrelated member, which must not disturb the search for "items".
        server.serve (std::string (R"({"extra":{"x":1},"items":[)") + c.json + "]}");
        FeedUnderTest feed (server.root());
        ASSERT_TRUE (feed.delivered());
        ASSERT_TRUE (feed.item.has_value());
        EXPECT_EQ (feed.item->kind, c.kind);
        EXPECT_EQ (feed.item->title, c.title);
        EXPECT_EQ (feed.item->body, c.body);
        EXPECT_EQ (feed.item->url, c.url);
    }
}

TEST_F (NewsTest, BadAnswersDeliverNoItem)
{
    const auto bound = (size_t) quillon::maxNewsBodyBytes;
    const std::string oneItem = R"({"items":[{"id":"big"}]})";
    // Puts the spaces before the final brace, where JSON allows them, so the text stays valid and
    // its length alone decides the outcome. oneItem has 24 characters: for a size of 30 that is 23
    // characters, 6 spaces and the brace. The size must not be below 24, or the unsigned
    // subtraction wraps.
    auto padded = [&] (size_t size) { return oneItem.substr (0, oneItem.size() - 1) + std::string (size - oneItem.size(), ' ') + "}"; };

    struct Case
    {
        const char* name;
        std::string body;
        bool sendLength;
        bool delivered;
    };
    // The body of exactly the bound is the counterpart to the refusals: it proves that padded text
    // is accepted as such. The oversized bodies come with and without a stated length, since
    // without one the excess shows only while reading. The deeply nested body starts with a valid
    // item, which must not be delivered either.
    const Case cases[] = {
        { "HTML", "<html><body>Bad gateway</body></html>", true, false },
        { "empty body", "", true, false },
        { "truncated JSON", R"({"items":[{"id":"a")", true, false },
        { "items is an object", R"({"items":{"id":"a"}})", true, false },
        { "items is text", R"({"items":"a"})", true, false },
        { "no items", R"({"news":[{"id":"a"}]})", true, false },
        { "a bare array", R"([{"id":"a"}])", true, false },
        { "body of exactly the bound", padded (bound), true, true },
        { "body one byte over the bound, with its length", padded (bound + 1), true, false },
        { "body one byte over the bound, ended by closing", padded (bound + 1), false, false },
        { "body of many times the bound, ended by closing", padded (8 * bound), false, false },
        { "items nested too deeply for the parser", R"({"items":[{"id":"a"}],"x":)" + std::string (200000, '['), true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.serve (c.body, "200 OK", c.sendLength);
        FeedUnderTest feed (server.root());
        ASSERT_TRUE (feed.delivered());
        // A failure is reported through the same callback, with a null item, so whoever waits for
        // the feed hears from it exactly once.
        EXPECT_EQ (feed.deliveries, 1);
        EXPECT_EQ (feed.item.has_value(), c.delivered);
    }
}

// A readable list counts even when it arrives with an error status; the body alone decides.
TEST_F (NewsTest, TheStatusCodeIsNotExamined)
{
    server.serve (twoItems, "503 Service Unavailable");
    FeedUnderTest feed (server.root());
    ASSERT_TRUE (feed.delivered());
    ASSERT_TRUE (feed.item.has_value());
    EXPECT_EQ (feed.item->id, "a1");
}

TEST_F (NewsTest, NestingScreenLooksOnlyAtStructureOutsideStrings)
{
    const auto deep = [] (int levels) { return std::string ((size_t) levels, '[') + std::string ((size_t) levels, ']'); };
    const auto items = [] (const std::string& extra) {
        // The extra text lands inside the title's quotes, so it has to be valid JSON string
        // content.
        return quillon::NewsFetchJob::itemsOf (R"({"items":[{"id":"a","title":")" + extra + R"("}]})");
    };
    EXPECT_TRUE (items (std::string (5000, '[')).isArray()); // brackets inside a title are text
    // The title begins with an escaped quote. A scan that took it for the end of the string would
    // count the brackets and braces after it as nesting.
    EXPECT_TRUE (items (R"(\"[[[[)" + std::string (5000, '{')).isArray());
    // The enclosing object is a level of its own, so maxJsonDepth - 1 arrays inside it reach the
    // limit exactly and pass. One array more is refused, which shows as a void result instead of
    // an array.
    EXPECT_TRUE (quillon::NewsFetchJob::itemsOf (R"({"items":[],"x":)" + deep (quillon::NewsFetchJob::maxJsonDepth - 1) + "}").isArray());
    EXPECT_TRUE (quillon::NewsFetchJob::itemsOf (R"({"items":[],"x":)" + deep (quillon::NewsFetchJob::maxJsonDepth) + "}").isVoid());
}

TEST_F (NewsTest, NoServerDeliversNoItem)
{
    juce::URL closedPort;
    {
        // The address is taken while the server lives and used after its destructor has run, so
        // the feed finds nobody to answer there.
        LocalHttpServer gone;
        closedPort = gone.root();
    }
    FeedUnderTest feed (closedPort);
    ASSERT_TRUE (feed.delivered());
    EXPECT_FALSE (feed.item.has_value());
}

TEST_F (NewsTest, DismissRemembersTheFiftyNewestInTheStateFileRightAway)
{
    // One item more than the list remembers, so the last round has to push out the oldest id.
    juce::StringArray items;
    for (int i = 1; i <= 51; ++i)
        items.add ("{\"id\":\"n" + juce::String (i) + "\"}");
    server.serve (("{\"items\":[" + items.joinIntoString (",") + "]}").toStdString());

    juce::StringArray expected;
    for (int i = 1; i <= 51; ++i)
    {
        // A new feed each round has only the state file to learn from, and the server keeps
        // sending all 51 items. Round i therefore shows n(i) only if the i - 1 dismissals before
        // it were stored.
        FeedUnderTest feed (server.root());
        ASSERT_TRUE (feed.delivered());
        ASSERT_TRUE (feed.item.has_value());
        ASSERT_EQ (feed.item->id, "n" + juce::String (i)); // the earlier ones are dismissed
        feed.feed.dismiss (feed.item->id);
        EXPECT_TRUE (feed.feed.current.id.isEmpty());
        expected.add (feed.item->id);
        while (expected.size() > 50)
            expected.remove (0);
        EXPECT_EQ (storedDismissed(), expected.joinIntoString (",")); // saved before the feed goes
    }
    // Makes sure the limit was really reached: after 51 dismissals n1 has dropped out and n2 to
    // n51 remain.
    EXPECT_EQ (expected[0], "n2");
}

TEST_F (NewsTest, DismissOfAnyOtherIdChangesNothing)
{
    storeDismissed ("old");
    server.serve (twoItems);
    FeedUnderTest feed (server.root());
    ASSERT_TRUE (feed.delivered());
    // Dismissing works only for the item on show, matched exactly. b2 is in the service's answer
    // but not current, and "test" means nothing special while the test item is off.
    for (const auto* other : { "b2", "", "A1", "a1 ", "test" })
        feed.feed.dismiss (other);
    EXPECT_EQ (feed.feed.current.id, "a1");
    EXPECT_EQ (storedDismissed(), "old");
    // The list in memory is checked too, as an id added only there would not show in the file.
    EXPECT_EQ (feed.feed.getDismissed(), juce::StringArray ("old"));
}

TEST_F (NewsTest, TheDismissedListIsReadOnceAndKeptForTheFeedsLife)
{
    storeDismissed ("a1");
    server.serve (twoItems);
    FeedUnderTest feed (server.root());
    ASSERT_TRUE (feed.delivered());
    // b2 has to be the current item, or the dismissal below would be ignored.
    EXPECT_EQ (feed.item->id, "b2");
    storeDismissed ("b2"); // another instance dismisses
    feed.feed.dismiss ("b2");
    // Last writer wins: this feed wrote its own list back, built on what it read.
    EXPECT_EQ (storedDismissed(), "a1,b2");
}

TEST_F (NewsTest, TestItemOnlyForExactlyOneIsNeverRememberedAndComesBack)
{
    server.serve (twoItems);
    for (const auto* other : { "true", "01", "yes", "1 ", "" })
    {
        SCOPED_TRACE (other);
        // Set before the feed is made; any value but exactly "1" leaves the service's own first
        // item in place.
        setenv ("ORVANE_NEWS_TEST", other, 1);
        FeedUnderTest feed (server.root());
        ASSERT_TRUE (feed.delivered());
        EXPECT_EQ (feed.item->id, "a1");
    }

    setenv ("ORVANE_NEWS_TEST", "1", 1);
    juce::URL closedPort;
    {
        LocalHttpServer gone;
        closedPort = gone.root();
    }
    // The closed port shows that the test item needs no answer from a service. The rounds after
    // the first show that it returns although it was just dismissed.
    for (const auto& root : { server.root(), closedPort, server.root() })
    {
        FeedUnderTest feed (root);
        ASSERT_TRUE (feed.delivered());
        ASSERT_TRUE (feed.item.has_value());
        EXPECT_EQ (feed.item->id, "test");
        EXPECT_EQ (feed.item->kind, "UPDATE");
        EXPECT_EQ (feed.item->title, "Version 1.1 is out");
        EXPECT_EQ (feed.item->body, "Test message (ORVANE_NEWS_TEST=1). Faster loading and two new effects.");
        EXPECT_TRUE (feed.item->url.startsWith ("https://"));
        feed.feed.dismiss ("test");
        EXPECT_TRUE (feed.feed.current.id.isEmpty());
        // Neither the feeds so far nor dismissing the test item may create the state file.
        EXPECT_FALSE (newsStateFile().exists());
    }

    // The variable is still "1" here, so the test item is on offer but skipped as dismissed, and
    // the choice moves on to the service's a1.
    storeDismissed ("test"); // written by other means, the id is skipped like any other
    FeedUnderTest feed (server.root());
    ASSERT_TRUE (feed.delivered());
    EXPECT_EQ (feed.item->id, "a1");
}
