-- Sparkles rising over a hatched egg: a steady stream of glints that drift up, spin, shift hue and fade.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
pHue = Allocate( 1 )
SetNumParticles( 160 )
SetTexture( "spark.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( f2dRadius( fRange( 0, 28 ) ) )
pVelocity:Init( fRange( Vec2( -18, -75 ), Vec2( 18, -30 ) ) )
pScale:Init( fRange( 0.4, 1.1 ) )
pHue:Init( fRange( 0.08, 0.18 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pUp:Anim( f2dRotation( pAge * 4 ) )
pColor:Anim( fHsl( fVec( pHue + pAge * 0.25, 1, 0.7, fFade( pAge, 1, 1.3, 0 ) ) ) )
Anim( fExpire( fLess( 1.3, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 70, seconds * 1000 ) )
end
