-- The pet's coo on its way to a wild animal: a pink glow at the head that leaves a short trail of
-- fading hearts-coloured motes behind it.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
SetNumParticles( 60 )
SetTexture( "twinkle.png" )
SetBlendMode( kBlendAdditiveAlpha )

pPosition:Init( fRange( Vec2( -3, -3 ), Vec2( 3, 3 ) ) )
pVelocity:Init( fRange( Vec2( -8, -8 ), Vec2( 8, 8 ) ) )
pScale:Init( fRange( 0.4, 0.8 ) )
pColor:Init( Color( 1, 0.55, 0.75, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0.2, 0.45, 0 ) ) )
Anim( fExpire( fLess( 0.45, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 60, seconds * 1000 ) )
end
