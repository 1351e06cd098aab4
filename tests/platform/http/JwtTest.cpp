// Reading the claims of compact JWTs.
#include "Http.Jwt.h"
#include "JwtIssuer.h"

#include <gtest/gtest.h>

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
}  // namespace

TEST(Jwt, ReadsTheClaimsOfTheMiddlePart)
{
    // "sub" is issued as the JSON string "77" and has to come out of Integer as the number 77. The
    // "ç" in "nome" checks that non-ASCII text survives both the Base64url and the JSON decoding.
    const std::string token = TestJwt::Emitir({{"sub", "77"}, {"validated_user", true}, {"exp", 1893456000}, {"nome", "Ana ç"}});
    const TJwtClaims c = TJwtClaims::Read(Q(token));
    EXPECT_EQ(c.Integer("sub"), 77);
    EXPECT_TRUE(c.Boolean("validated_user"));
    EXPECT_EQ(c.Expiration(), 1893456000.0);
    EXPECT_EQ(c.Text("nome"), QStringLiteral("Ana ç"));
    EXPECT_TRUE(c.Has("sub"));
    EXPECT_FALSE(c.Has("iat"));

    // "sub" as a JSON integer reads too; a token without "exp" has no expiry.
    const TJwtClaims n = TJwtClaims::Read(Q(TestJwt::Emitir({{"sub", 12}, {"validated_user", false}})));
    EXPECT_EQ(n.Integer("sub"), 12);
    EXPECT_FALSE(n.Boolean("validated_user"));
    EXPECT_FALSE(n.Expiration().has_value());
}

TEST(Jwt, TextsThatAreNotTokensAndClaimsOfAnotherType)
{
    const std::string cabecalho = TestJwt::Base64Url(R"({"alg":"HS256"})");
    // The first entries have the wrong number of dot-separated parts. The later ones have three
    // parts, but the middle one is not Base64url, not JSON, a JSON array instead of an object, or
    // empty.
    const std::string naoTokens[] = {
        "",
        "abc",
        "a.b",
        "a.b.c.d",
        cabecalho + ".@@@.sig",
        cabecalho + "." + TestJwt::Base64Url("nao e json") + ".sig",
        cabecalho + "." + TestJwt::Base64Url("[1,2]") + ".sig",
        cabecalho + "..sig",
    };
    for (const std::string &t : naoTokens) {
        try {
            TJwtClaims::Read(Q(t));
            ADD_FAILURE() << t;
        } catch (const EJwtInvalid &e) {
            // The message never carries the token.
            if (t.size() > 3) {
                // Texts of up to three characters could turn up in a message by chance, so only
                // longer ones are searched for, such as the seven characters of "a.b.c.d".
                EXPECT_FALSE(e.Message().contains(Q(t))) << t;
            }
        }
    }

    // This token is well formed, so Read accepts it and the type errors surface only when a claim
    // is asked for.
    const TJwtClaims c = TJwtClaims::Read(Q(TestJwt::Emitir({{"sub", "x1"}, {"validated_user", "true"}, {"exp", "amanhã"}})));
    EXPECT_THROW(c.Integer("sub"), EJwtInvalid);
    EXPECT_THROW(c.Boolean("validated_user"), EJwtInvalid);
    EXPECT_THROW(c.Expiration(), EJwtInvalid);
    // A missing claim throws here, whereas a missing "exp" gives an empty Expiration.
    EXPECT_THROW(c.Integer("ausente"), EJwtInvalid);
    EXPECT_THROW(c.Boolean("ausente"), EJwtInvalid);
}
