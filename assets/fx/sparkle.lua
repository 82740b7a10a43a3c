-- Sparkles rising over a hatched egg: a steady stream of glints that drift up, spin, shift hue and fade.
-- Read by panelsparkle.lua with gSparkleOnPanel set, the glints are blended in deep gold instead of added,
-- since added light washes out to white on a pale card.
local onPanel = gSparkleOnPanel

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
pHue = Allocate( 1 )
SetNumParticles( 160 )
SetTexture( "spark.png" )
SetBlendMode( onPanel and kBlendNormal or kBlendAdditiveAlpha )

pPosition:Init( f2dRadius( fRange( 0, 28 ) ) )
pVelocity:Init( fRange( Vec2( -18, -75 ), Vec2( 18, -30 ) ) )
pScale:Init( fRange( 0.4, 1.1 ) )
pHue:Init( fRange( 0.08, 0.18 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pUp:Anim( f2dRotation( pAge * 4 ) )
pColor:Anim( fHsl( fVec( pHue + pAge * ( onPanel and 0.1 or 0.25 ), onPanel and 0.9 or 1, onPanel and 0.45 or 0.7,
	fFade( pAge, 1, 1.3, 0 ) ) ) )
Anim( fExpire( fLess( 1.3, pAge ) ) )

-- Started with a lifetime, the effect stops emitting after it and ends once its last particle is gone;
-- without one (a title, a level decoration) it goes on until it is killed.
local life = GetFXSystemLife and GetFXSystemLife()
local elapsed = 0
local rate = NewParticleGenerator()
function Update( seconds )
	elapsed = elapsed + seconds
	if not life or elapsed < life then
		CreateParticles( rate( 70, seconds * 1000 ) )
	elseif GetParticleCount() == 0 then
		Done()
	end
end
